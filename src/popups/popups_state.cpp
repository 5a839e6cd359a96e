/*
 * Defines the single pop-up state record and binds each named reference to a field inside it, so
 * both spellings reach the same storage. Resetting assigns into that record, which keeps the
 * references valid.
 */
#include "popups/popups_state.h"

#include "popups/critical_error.h"
#include "popups/help.h"
#include "popups/system_info.h"

PopupsState popupsState;

int16_t& HelpActive = popupsState.HelpActive;
KeyCode& SavedHelpHotKey = popupsState.SavedHelpHotKey;
std::string& HelpTextPath = popupsState.HelpTextPath;
std::string& HelpIndexPath = popupsState.HelpIndexPath;
HelpIndexEntry*& HelpIndex = popupsState.HelpIndex;
int16_t& HelpIndexCount = popupsState.HelpIndexCount;
std::vector<std::string>& HelpFileDirs = popupsState.HelpFileDirs;
HelpItem*& HelpItems = popupsState.HelpItems;
int16_t& SystemInfoActive = popupsState.SystemInfoActive;
dos::CriticalHandler& PreviousCriticalErrorVector = popupsState.PreviousCriticalErrorVector;
char (&SavedWorkingDirectory)[kMaxDirectoryPath] = popupsState.SavedWorkingDirectory;

void resetPopupsState() {
  // Both arrays are freed before the assignment below overwrites their pointers with null;
  // delete[] accepts null when nothing was loaded.
  delete[] popupsState.HelpIndex;
  delete[] popupsState.HelpItems;
  popupsState = PopupsState{};
  dos::setCriticalVector(nullptr);  // DOS's own handler
}
