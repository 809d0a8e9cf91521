#include "console/CommandRegistry.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace Tessel::Console {

void CommandRegistry::Add(Command command) {
  if (command.name.empty() || !command.run) throw std::logic_error("A command needs a name and a function");
  // The name is copied first because the next line moves the command away. Adding a name again
  // replaces the earlier command.
  std::string name = command.name;
  _commands[name] = std::move(command);
}

const Command* CommandRegistry::Find(std::string_view name) const {
  auto it = _commands.find(name);
  return it == _commands.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandRegistry::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, command] : _commands) names.push_back(name);
  return names;
}

std::string CommandRegistry::UsageLine(const Command& c) const {
  return c.usage.empty() ? fmt::format("{} — {}", c.name, c.help)
                         : fmt::format("{} {} — {}", c.name, c.usage, c.help);
}

Reply CommandRegistry::Execute(std::string_view line) const {
  Args words = SplitWords(line);
  if (words.empty()) return Reply::Done("");
  const Command* command = Find(words.front());
  if (!command)
    return Reply::Error(fmt::format("unknown command '{}'; type help for the list", words.front()));
  Args args(words.begin() + 1, words.end());
  if (args.size() < command->minArgs || args.size() > command->maxArgs) {
    const std::string usage = command->usage.empty() ? command->name : command->name + " " + command->usage;
    return Reply::Error(
        fmt::format("{}: {}; usage: {}", command->name,
                    args.size() < command->minArgs ? "missing arguments" : "too many arguments", usage));
  }
  Reply reply = command->run(args);
  if (!reply.ok) reply.text = command->name + ": " + reply.text;
  return reply;
}

std::vector<std::string> CommandRegistry::Complete(std::string_view line) const {
  Args words = SplitWords(line);
  // After a space, the next word starts empty.
  if (words.empty() || std::isspace(static_cast<unsigned char>(line.back()))) words.emplace_back();
  const std::string& last = words.back();
  std::vector<std::string> pool;
  if (words.size() == 1) {
    pool = Names();
  } else if (const Command* command = Find(words.front()); command && command->choices) {
    // Leaves out the command name and the word being typed. For "give coins 5" it holds just
    // "coins", so the choices are asked for argument 1.
    Args before(words.begin() + 1, words.end() - 1);
    if (before.size() < command->maxArgs) pool = command->choices(before.size(), before);
  }
  std::vector<std::string> out;
  // Keeps the choices that begin with the typed part, ignoring case; an empty last word keeps them
  // all.
  for (const std::string& choice : pool)
    if (choice.size() >= last.size() && SameWord(std::string_view(choice).substr(0, last.size()), last))
      out.push_back(choice);
  std::sort(out.begin(), out.end());
  // unique drops only neighbours that are equal, so it depends on the sort before it.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

Args SplitWords(std::string_view line) {
  Args words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::size_t start = i;
    while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

bool IsPlainName(std::string_view name) {
  return !name.empty() && name.size() <= 100 && name.front() != '.' &&
         std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '_' || c == '-'; });
}

// Accepts the text only when the number uses all of it and lies within min and max, both included.
// "12x", " 12" and "+12" are refused, and so is a value too large for long long.
std::optional<long long> ParseWhole(std::string_view text, long long min, long long max) {
  long long value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < min || value > max)
    return std::nullopt;
  return value;
}

std::optional<double> ParseNumber(std::string_view text, double min, double max) {
  // strtod: not every standard library the game builds with reads floating point in from_chars.
  const std::string whole(text);
  // strtod would skip leading spaces, so they are refused here, as ParseWhole does.
  if (whole.empty() || std::isspace(static_cast<unsigned char>(whole.front()))) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(whole.c_str(), &end);
  // The end check refuses leftovers such as "1.5x", ERANGE refuses "1e999", and isfinite refuses
  // "inf" and "nan", which strtod reads without an error.
  if (errno == ERANGE || end != whole.c_str() + whole.size() || !std::isfinite(value) || value < min ||
      value > max)
    return std::nullopt;
  return value;
}

bool SameWord(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace Tessel::Console
