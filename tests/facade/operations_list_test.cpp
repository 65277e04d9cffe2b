// The C++ and C layers offer exactly the listed operations. That each listed
// one exists is checked when listed_operations.hpp compiles; here the
// headers' own declarations are read, so that an operation added to Logic or
// to zelk.h without the list fails.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "facade/listed_operations.hpp"

namespace {

std::string read_header(const std::string& name) {
  std::ifstream in(std::string(ZELK_INCLUDE_DIR) + "/" + name);
  EXPECT_TRUE(in) << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::set<std::string> declared(const std::string& text, const std::regex& pattern) {
  std::set<std::string> names;
  for (auto m = std::sregex_iterator(text.begin(), text.end(), pattern); m != std::sregex_iterator(); ++m) {
    names.insert((*m)[1].str());
  }
  return names;
}

}  // namespace

TEST(OperationsList, LogicDeclaresExactlyTheListedOperations) {
  // Logic's members other than the operations: its life cycle.
  const std::set<std::string> declared_members =
      declared(read_header("facade/logic.hpp"), std::regex(R"(\n  (?:static )?[\w:]+ ([A-Z]\w*)\()"));
  std::set<std::string> listed{"Dispose"};
  for (const auto& op : zelk::listed::operations) {
    if (op.cpp) listed.insert(std::string(op.name));
  }
  EXPECT_EQ(declared_members, listed);
}

TEST(OperationsList, ZelkHDeclaresExactlyTheListedEntryPoints) {
  // The C ABI's entry points that are no operation: its version, the last
  // failure, the constants, the field catalogue, the record layouts, the
  // lists that the Gets and the check give, and the check.
  std::set<std::string> entry_points =
      declared(read_header("zelk.h"), std::regex(R"(ZELK_CALL\s+(zelk_\w+)\s*\()"));
  for (const char* other :
       {"zelk_version", "zelk_last_error", "zelk_last_error_code", "zelk_last_error_parameter",
        "zelk_constant", "zelk_constant_at", "zelk_find_field", "zelk_record_layout",
        "zelk_trajectory_list_items", "zelk_trajectory_list_free", "zelk_cam_list_items",
        "zelk_cam_list_free", "zelk_check_configuration", "zelk_check_list_items", "zelk_check_list_skipped",
        "zelk_check_list_related", "zelk_check_list_free"}) {
    EXPECT_EQ(entry_points.erase(other), 1U) << other;
  }
  std::set<std::string> listed;
  for (const auto& op : zelk::listed::operations) {
    if (!op.c.empty()) listed.insert(std::string(op.c));
  }
  EXPECT_EQ(entry_points, listed);
}

TEST(OperationsList, EachLogicMemberIsDocumentedWithTheListedSummary) {
  // The /// lines above a member's first declaration, as one text; C's
  // entry points take their briefs from these (@copybrief).
  const std::string header = read_header("facade/logic.hpp");
  for (const auto& op : zelk::listed::operations) {
    if (!op.cpp) continue;
    const std::regex declaration(R"(\n((?:  ///[^\n]*\n)+)  (?:static )?[\w:]+ )" + std::string(op.name) +
                                 R"(\()");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(header, m, declaration)) << op.name;
    const std::string comment = std::regex_replace(m[1].str(), std::regex(R"(\s*///\s*)"), " ");
    EXPECT_EQ(comment.substr(1, op.summary.size()), op.summary) << op.name;
  }
}
