# The asset table, and the generated source holding the compressed front-end files and icon pixels.
# The front-end list mirrors the configuration's: the folder ./wrapper, then the logo and the fonts.
set(_lintavel_frontend_dir "${CMAKE_SOURCE_DIR}/wrapper")
set(_lintavel_frontend_files
    "${CMAKE_SOURCE_DIR}/public/logo.png"
    "${CMAKE_SOURCE_DIR}/public/fonts/PeydaWebFaNum-Regular.woff2"
    "${CMAKE_SOURCE_DIR}/public/fonts/PeydaWebFaNum-SemiBold.woff2")
set(_lintavel_window_icon "${CMAKE_SOURCE_DIR}/icons/rgba/window-48x48.rgba")
set(_lintavel_tray_light "${CMAKE_SOURCE_DIR}/icons/rgba/tray-light-48x48.rgba")
file(GLOB_RECURSE _lintavel_frontend_dir_files CONFIGURE_DEPENDS "${_lintavel_frontend_dir}/*")
set(_lintavel_generated_assets "${CMAKE_CURRENT_BINARY_DIR}/generated/embedded_assets.cpp")
set(_lintavel_embed_args dir "${_lintavel_frontend_dir}")
foreach(_file IN LISTS _lintavel_frontend_files)
  list(APPEND _lintavel_embed_args file "${_file}")
endforeach()
add_custom_command(
  OUTPUT "${_lintavel_generated_assets}"
  COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_CURRENT_BINARY_DIR}/generated"
  COMMAND lintavel_embed_assets "${_lintavel_generated_assets}" ${_lintavel_embed_args}
          blob window_icon_rgba "${_lintavel_window_icon}" blob tray_light_rgba "${_lintavel_tray_light}"
  DEPENDS lintavel_embed_assets ${_lintavel_frontend_dir_files} ${_lintavel_frontend_files}
          "${_lintavel_window_icon}" "${_lintavel_tray_light}"
  COMMENT "Embedding the front-end assets and icons"
  VERBATIM)
target_sources(lintavel_config PRIVATE ${CMAKE_CURRENT_LIST_DIR}/asset_table.cpp "${_lintavel_generated_assets}")
