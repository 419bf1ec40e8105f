#pragma once
#include <string>
#include <vector>

class StageSource;

// The designer's checks on top of what the compiler refuses: a stage that compiles can still be one the
// player cannot win (a sealed target, a colour nobody can shoot, too few shots), and the map can ask for
// more stars at a gate than the stages before it give. Every finding reads "name:line: reason".
namespace StageCheck {

std::vector<std::string> checkStage(const StageSource& stage, const std::string& name);
// `text` is data/waypoints.json; the map's own layout rules are the compiler's (ConfigSource).
std::vector<std::string> checkMap(const std::string& text, const std::string& name);

}  // namespace StageCheck
