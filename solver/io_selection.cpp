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

// The name as the program keeps it: a device name as typed, any other name as the host spells
// it (UTF-8), as its full path with the letter case as typed (file names are case-sensitive on
// this host). None when the host spelling is too long for a text.
std::optional<CountedString> KeptName(const CountedString& answer) {
  if (toolkit::IsDeviceName(answer)) return answer;
  std::optional<CountedString> hostName = toolkit::HostNameOfTyped(answer);
  if (!hostName) return std::nullopt;
  return toolkit::FullPath(*hostName);
}

// A name whose host spelling a text cannot hold is refused like a name too long.
std::optional<CountedString> AcceptedName(toolkit::Session& session, const CountedString& answer) {
  std::optional<CountedString> kept = KeptName(answer);
  if (!kept) session.console.WriteLine("FILENAME " + answer.str() + " TOO LONG");
  return kept;
}

std::string Shown(const CountedString& name) { return toolkit::DisplayName(name).str(); }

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
  return !state.inputFromFile || AskInputFileName(session, state);
}

bool AskInputFileName(toolkit::Session& session, RunState& state) {
  CountedString answer;
  for (;;) {
    answer = toolkit::ReadAnswer(session, "INPUT FILE NAME? ", state.inputNameRecall);
    if (answer.view() == "?") {
      InputFileNameHelp(session);
      continue;
    }
    state.inputNameRecall = answer;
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
    if (accepted) {
      if (std::optional<CountedString> kept = AcceptedName(session, answer)) {
        state.inputFileName = *kept;
        break;
      }
    }
    toolkit::Beep(session);
  }
  if (!toolkit::FileExists(state.inputFileName)) {
    toolkit::Beep(session);
    session.console.WriteLine("FILE " + Shown(state.inputFileName) + " NOT FOUND");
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
  if (!toolkit::IsConsole(state.outputFileName)) {
    state.outputToFile = true;
    state.outputToPrinter = toolkit::IsPrinterName(state.outputFileName);
  }
  return true;
}

bool AskOutputFileName(toolkit::Session& session, RunState& state) {
  CountedString answer;
  for (;;) {
    const CountedString& recall =
        state.outputNameRecall.empty() ? state.inputNameRecall : state.outputNameRecall;
    answer = toolkit::ReadAnswer(session, "OUTPUT FILE NAME? ", recall);
    if (answer.view() == "?") {
      OutputHelp(session);
      continue;
    }
    state.outputNameRecall = answer;
    if (answer.empty()) answer = "con";
    const CountedString upper = toolkit::UpperCaseNordic(answer);
    bool accepted = false;
    if (upper.view() == "COM") {
      session.console.WriteLine(upper.str() + " IS NOT ACCEPTABLE");
    } else {
      accepted = toolkit::CheckFileName(session, answer);
    }
    if (accepted) {
      if (std::optional<CountedString> kept = AcceptedName(session, answer)) {
        state.outputFileName = *kept;
        break;
      }
    }
    toolkit::Beep(session);
  }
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

}  // namespace solver
