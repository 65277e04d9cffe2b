// The commands of `zelk`. Each returns the exit status: 0, or 1 for a `diff`
// that found differences; every failure is an Error (status 2).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace zelk::cli {

int info(const std::vector<std::string>& images, bool json);
// 0 with no finding that fails (errors, or warnings too with error_on
// "warning"), 1 with one; an image that cannot be read raises.
int check(const std::vector<std::string>& images, const std::string& factory, bool json,
          const std::string& error_on);
int dump(const std::string& image, const std::string& output, const std::string& factory);
int build(const std::string& document, const std::vector<std::string>& outputs,
          const std::vector<std::string>& bases, const std::string& factory, bool finalize, bool strict);
int fields(const std::string& image, const std::string& pattern);
int get(const std::string& image, const std::vector<std::string>& names);
int set(const std::string& image, const std::vector<std::string>& assignments, const std::string& output,
        bool in_place);

// The JSON Schema of documents of `kind` ("user", "trajectory", "cam",
// "v113" or "machine").
int schema(const std::string& kind, const std::string& output);
int migrate_from_v113(const std::string& image, const std::string& traj, const std::string& cam);
int migrate_to_v113(const std::string& traj, const std::string& cam, const std::string& output,
                    const std::string& base);

}  // namespace zelk::cli
