/*
 * Places the application's own files in its data folder and writes them whole through an atomic
 * replace, turning folder and file failures into error results.
 */
#include "reminders/storage/app_data_file.hpp"

#include "base/files/replace_file.hpp"

namespace lintavel {

Result<std::string> app_data_file_path(const ShellHandle& handle, std::string_view file_name) {
  auto folder = app_data_folder(handle);
  if (!folder) return std::move(folder).take_error();
  return (*folder / file_name).string();
}

Status write_app_data_file(const std::string& path, std::string_view bytes) {
  auto written = replace_file_atomically(path, bytes);
  if (!written) return make_error(io_error_text(written.error()));
  return ok_status();
}

}  // namespace lintavel
