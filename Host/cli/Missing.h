// Parts of a take that are on no card here (a card the take continues onto
// is not beside this one): the importer opens what it finds, so the program
// says what it left out.
#pragma once

#include <string>
#include <vector>

namespace QelvexCli {

// What of the clip's take is missing, one sentence each; empty when whole.
std::vector<std::string> MissingParts(const std::string& clipFile);
// Prints each as "qelvex: warning: FILE: sentence" on stderr.
void ReportMissing(const std::string& clipFile, const std::vector<std::string>& missing);
// For a folder that holds no card.
std::string NotACardText();

}  // namespace QelvexCli
