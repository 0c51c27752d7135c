#include "solver/io_selection.h"

#include <optional>
#include <string>
#include <utility>

#include "solver/help_texts.h"
#include "toolkit/directory_browser.h"
#include "toolkit/file_names.h"
#include "toolkit/line_editor.h"
#include "toolkit/questions.h"
#include "toolkit/text.h"

namespace solver {

using toolkit::CountedString;

namespace {

constexpr std::int16_t kBrowserPause = 80;
constexpr int kHintColor = 0;       // black
constexpr int kHintBackground = 2;  // on green

// One name through the line editor, asked again after a cancelled abort. A whole line (stream
// mode) is a name as long as a text holds, whatever the field; a longer one is refused as a
// name too long, never cut into the name of another file.
CountedString ReadName(toolkit::Session& session, const CountedString& prompt,
                       const CountedString& recall) {
  for (;;) {
    toolkit::EditedLine line = toolkit::ReadAnswer(session, prompt, recall);
    if (line.length <= CountedString::kMaxLength) return std::move(line.text);
    session.console.WriteLine("FILENAME " + line.text.str() + " TOO LONG");
    toolkit::Beep(session);
  }
}

// The name as the program keeps it: a device name as typed, any other name as the host spells
// it (UTF-8, or the bytes of a command-line argument), as its full path with the letter case as
// typed (file names are case-sensitive on this host). None when the host spelling is too long
// for a text.
std::optional<CountedString> KeptName(const CountedString& answer,
                                      const std::optional<CountedString>& hostSpelling) {
  if (toolkit::IsDeviceName(answer)) return answer;
  std::optional<CountedString> hostName =
      hostSpelling ? hostSpelling : toolkit::HostNameOfTyped(answer);
  if (!hostName) return std::nullopt;
  return toolkit::FullPath(*hostName);
}

// A name whose host spelling a text cannot hold is refused like a name too long.
std::optional<CountedString> AcceptedName(toolkit::Session& session, const CountedString& answer,
                                          const std::optional<CountedString>& hostSpelling) {
  std::optional<CountedString> kept = KeptName(answer, hostSpelling);
  if (!kept) session.console.WriteLine("FILENAME " + answer.str() + " TOO LONG");
  return kept;
}

// The name to keep for an answer the checks accepted; none (after the beep) when they refused
// it or its host spelling is too long.
std::optional<CountedString> Settled(toolkit::Session& session, const CountedString& answer,
                                     const std::optional<CountedString>& hostSpelling,
                                     bool accepted) {
  std::optional<CountedString> kept;
  if (accepted) kept = AcceptedName(session, answer, hostSpelling);
  if (!kept) toolkit::Beep(session);
  return kept;
}

std::string Shown(const CountedString& name) { return toolkit::DisplayName(name).str(); }

// The checks of an input name with their messages; false (after the beep) when it is refused.
bool SettleInputFileName(toolkit::Session& session, RunState& state, const CountedString& answer,
                         const std::optional<CountedString>& hostSpelling) {
  bool accepted = toolkit::CheckFileName(session, answer);
  const CountedString upper = toolkit::UpperCaseNordic(answer);
  if (toolkit::IsDeviceName(upper) && upper.view() != "NUL") {
    session.console.WriteLine(upper.str() + " IS NOT ACCEPTABLE FOR INPUT");
    if (upper.view() == "CON") {
      session.console.WriteLine("TO READ FROM THE KEYBOARD, YOU SHOULD HAVE");
      session.console.WriteLine("ANSWERED N(o) TO THE PREVIOUS QUESTION");
    }
    accepted = false;
  }
  const std::optional<CountedString> kept = Settled(session, answer, hostSpelling, accepted);
  if (kept) state.inputFileName = *kept;
  return kept.has_value();
}

// The settled input name names a file that can be read; else its NOT FOUND line.
bool InputFileFound(toolkit::Session& session, const RunState& state) {
  if (toolkit::FileExists(state.inputFileName)) return true;
  toolkit::Beep(session);
  session.console.WriteLine("FILE " + Shown(state.inputFileName) + " NOT FOUND");
  return false;
}

// The checks of an output name with their messages; false (after the beep) when refused.
bool SettleOutputFileName(toolkit::Session& session, RunState& state, CountedString answer,
                          const std::optional<CountedString>& hostSpelling) {
  if (answer.empty()) answer = "con";
  const CountedString upper = toolkit::UpperCaseNordic(answer);
  bool accepted = false;
  if (upper.view() == "COM") {
    session.console.WriteLine(upper.str() + " IS NOT ACCEPTABLE");
  } else {
    accepted = toolkit::CheckFileName(session, answer);
  }
  const std::optional<CountedString> kept = Settled(session, answer, hostSpelling, accepted);
  if (kept) state.outputFileName = *kept;
  return kept.has_value();
}

// The settled output name: the duplicate test, the overwrite question and the direction line.
// False for the input file's own name and for a declined overwrite.
bool ConfirmOutputFileName(toolkit::Session& session, RunState& state) {
  const CountedString& name = state.outputFileName;
  state.outputMayReplace = false;
  if (toolkit::SameFile(state.inputFileName, name)) {
    session.console.WriteLine("DUPLICATE FILENAME " + Shown(name));
    toolkit::Beep(session);
    return false;
  }
  const bool console = toolkit::IsConsole(name);
  const bool printer = toolkit::IsPrinterName(name);
  if (toolkit::OutputExists(name) && !console && !printer) {
    session.console.WriteLine("FILE " + Shown(name) + " ALREADY EXISTS");
    if (!toolkit::AskYesNo(session, "OVERWRITE", 'N')) return false;
    state.outputMayReplace = true;
  }
  if (console) {
    session.console.WriteLine("OUTPUT DIRECTED TO SCREEN");
  } else if (printer) {
    session.console.WriteLine("OUTPUT DIRECTED TO PRINTER");
  }
  return true;
}

void SetOutputFlags(RunState& state) {
  state.outputToFile = false;
  state.outputToPrinter = false;
  if (!toolkit::IsConsole(state.outputFileName)) {
    state.outputToFile = true;
    state.outputToPrinter = toolkit::IsPrinterName(state.outputFileName);
  }
}

}  // namespace

bool AskInputSource(toolkit::Session& session, RunState& state) {
  for (;;) {
    const toolkit::YesNoReply reply =
        toolkit::AskYesNoWithHelp(session, "INPUT FROM FILE", state.inputFromFile ? 'Y' : 'N');
    if (reply != toolkit::YesNoReply::kHelp) {
      state.inputFromFile = reply == toolkit::YesNoReply::kYes;
      break;
    }
    InputSourceHelp(session);
  }
  // For keyboard input the || stops here, so no name is asked for and inputFileName keeps its old
  // value.
  return !state.inputFromFile || AskInputFileName(session, state);
}

bool AskInputFileName(toolkit::Session& session, RunState& state) {
  for (;;) {
    const CountedString answer = ReadName(session, "INPUT FILE NAME? ", state.inputNameRecall);
    if (answer.view() == "?") {
      InputFileNameHelp(session);
      continue;
    }
    state.inputNameRecall = answer;
    if (SettleInputFileName(session, state, answer, std::nullopt)) break;
  }
  if (!InputFileFound(session, state)) {
    if (toolkit::AskYesNo(session, "DIRECTORY", 'N')) {
      toolkit::BrowseDirectory(session, kBrowserPause, toolkit::kNormalColor, toolkit::kBackground,
                               kHintColor, kHintBackground);
    }
    return false;
  }
  return true;
}

bool AskOutputTarget(toolkit::Session& session, RunState& state, bool ask) {
  state.outputToFile = false;
  state.outputToPrinter = false;
  if (!ask) return true;
  if (!AskOutputFileName(session, state)) return false;
  SetOutputFlags(state);
  return true;
}

bool AskOutputFileName(toolkit::Session& session, RunState& state) {
  for (;;) {
    const CountedString& recall =
        state.outputNameRecall.empty() ? state.inputNameRecall : state.outputNameRecall;
    const CountedString answer = ReadName(session, "OUTPUT FILE NAME? ", recall);
    if (answer.view() == "?") {
      OutputHelp(session);
      continue;
    }
    state.outputNameRecall = answer;
    if (SettleOutputFileName(session, state, answer, std::nullopt)) break;
  }
  return ConfirmOutputFileName(session, state);
}

bool IsAcceptableFileName(const CountedString& typed) { return !toolkit::FileNameRefusal(typed); }

bool TakeInputFileName(toolkit::Session& session, RunState& state, const CountedString& typed,
                       const CountedString& hostSpelling) {
  state.inputFromFile = true;
  return SettleInputFileName(session, state, typed, hostSpelling) && InputFileFound(session, state);
}

bool TakeOutputTarget(toolkit::Session& session, RunState& state, const CountedString& typed,
                      const std::optional<CountedString>& hostSpelling) {
  state.outputToFile = false;
  state.outputToPrinter = false;
  if (!SettleOutputFileName(session, state, typed, hostSpelling)) return false;
  if (!ConfirmOutputFileName(session, state)) return false;
  SetOutputFlags(state);
  return true;
}

}  // namespace solver
