#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Tessel::Console {

// What a command answers: a line for the log, and whether the command did what it was asked.
struct Reply {
  bool ok = true;
  std::string text;
  static Reply Done(std::string text) { return {true, std::move(text)}; }
  static Reply Error(std::string text) { return {false, std::move(text)}; }
};

using Args = std::vector<std::string>;

struct Command {
  std::string name;
  std::string usage;  // the arguments, e.g. "ITEM N"
  std::string help;   // one line
  std::size_t minArgs = 0;
  std::size_t maxArgs = 0;
  std::function<Reply(const Args&)> run;
  // The choices for the argument at this index (the ones before it given); none: free text.
  std::function<std::vector<std::string>(std::size_t index, const Args& before)> choices = {};
};

// The console's commands by name: runs a line, explains them, completes names and arguments.
class CommandRegistry {
 public:
  void Add(Command command);
  const Command* Find(std::string_view name) const;
  std::vector<std::string> Names() const;

  // Splits at spaces and runs the command; a wrong count of arguments or an unknown name is an error
  // that shows the usage.
  Reply Execute(std::string_view line) const;
  // "coins N — set the coins"
  std::string UsageLine(const Command& command) const;
  // Completions of the line's last word (a command name, or one of the command's choices), sorted.
  std::vector<std::string> Complete(std::string_view line) const;

 private:
  std::map<std::string, Command, std::less<>> _commands;
};

Args SplitWords(std::string_view line);

// Argument readers: nullopt when the text is not such a value.
std::optional<long long> ParseWhole(std::string_view text, long long min, long long max);
std::optional<double> ParseNumber(std::string_view text, double min, double max);
// A name of a file inside a folder: letters, digits, '.', '_' and '-', not starting with '.', at most
// 100 long, so it can name no other folder and no hidden file.
bool IsPlainName(std::string_view name);
// Case-insensitive equality.
bool SameWord(std::string_view a, std::string_view b);

}  // namespace Tessel::Console
