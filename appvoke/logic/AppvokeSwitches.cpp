/*
 * Maps the switch on the command line to a Request.
 */
#include "appvoke/logic/AppvokeSwitches.h"

#include "base/CommandLine.h"

namespace appvoke {

Request ParseRequest(std::wstring_view args) {
    // The case numbers below are positions in this list, so the two must change together.
    switch (cmdline::MatchSwitch(cmdline::ExtractSwitch(args), {kExecuteNote, kExecuteClip})) {
        case 0:
            return Request::Note;
        case 1:
            return Request::Clip;
        default:
            return Request::None;
    }
}

}  // namespace appvoke
