# The page bridge: page scripts (generated into C++ data), invoke key, call route and transports.
set(_bridge_dir ${CMAKE_CURRENT_LIST_DIR})
set(_bridge_scripts
  ${_bridge_dir}/scripts/host_object.js
  ${_bridge_dir}/scripts/base.js
  ${_bridge_dir}/scripts/request_sender.js
  ${_bridge_dir}/scripts/metadata.js
  ${_bridge_dir}/scripts/pattern.js
  ${_bridge_dir}/scripts/ipc.js
  ${_bridge_dir}/scripts/core.js
  ${_bridge_dir}/scripts/event.js
  ${_bridge_dir}/scripts/notification.js
  ${_bridge_dir}/scripts/path.js
  ${_bridge_dir}/scripts/event_internals.js
  ${_bridge_dir}/scripts/drag_region.js)
set(_bridge_generated ${CMAKE_CURRENT_BINARY_DIR}/bridge_script_sources.cpp)
add_custom_command(
  OUTPUT ${_bridge_generated}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${_bridge_generated} -DNAMESPACE=lintavel::bridge_sources
          "-DSCRIPTS=${_bridge_scripts}" -P ${CMAKE_SOURCE_DIR}/tools/bridge_scripts/embed_scripts.cmake
  DEPENDS ${_bridge_scripts} ${CMAKE_SOURCE_DIR}/tools/bridge_scripts/embed_scripts.cmake
  COMMENT "Embedding the page bridge scripts"
  VERBATIM)
target_sources(lintavel_shell PRIVATE
  ${_bridge_generated}
  ${_bridge_dir}/callback_script.cpp
  ${_bridge_dir}/families/event_family.cpp
  ${_bridge_dir}/families/family_args.cpp
  ${_bridge_dir}/families/notification_family.cpp
  ${_bridge_dir}/families/window_family.cpp
  ${_bridge_dir}/install.cpp
  ${_bridge_dir}/page_scripts.cpp
  ${_bridge_dir}/host_message.cpp
  ${_bridge_dir}/invoke_key.cpp
  ${_bridge_dir}/ipc_request.cpp
  ${_bridge_dir}/ipc_scheme.cpp
  ${_bridge_dir}/page_bridge.cpp
  ${_bridge_dir}/scheme_call_record.cpp
  ${_bridge_dir}/script_render.cpp)
