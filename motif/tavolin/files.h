// The file routes of the File menu: Save and Open of a ".res" description,
// the listing, and Generate Source Code; each the OK of a file selection.
#pragma once

#include <string>

namespace tv {

enum class ResMode { kOpen, kSave };
enum class PrintMode { kListing, kC, kUil, kUilWithText };

void write_description(const std::string& path);
void load_description(const std::string& path);
void write_listing(const std::string& path);
// kind: "c_code", "uil_code" or "uil_code_with_text".
void generate_source(const std::string& kind, const std::string& tmpl, const std::string& path);

// What the two file selections' OK does now.
extern ResMode res_mode;
extern PrintMode print_mode;
void on_res_file_ok(const std::string& path);
void on_print_file_ok(const std::string& path);

}  // namespace tv
