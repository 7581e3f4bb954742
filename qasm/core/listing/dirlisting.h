// Listing, message and source-control directives.
#pragma once

struct DirStatement;

// The optional "on" or "off" operand of the switch directives: without one
// the switch is turned on; any other word is error 58.
int dirOnOff(bool* on);

int dirComment(DirStatement& st);
int dirEnd(DirStatement& st);
int dirErrorMessage(DirStatement& st);
int dirWarningMessage(DirStatement& st);
int dirNoteMessage(DirStatement& st);
int dirExit(DirStatement& st);
int dirList(DirStatement& st);
int dirNoList(DirStatement& st);
int dirMacroList(DirStatement& st);
int dirMacroNoList(DirStatement& st);
int dirMacList(DirStatement& st);
int dirCondList(DirStatement& st);
int dirFalseCondList(DirStatement& st);
int dirFalseCondNoList(DirStatement& st);
int dirPrint(DirStatement& st);
int dirPage(DirStatement& st);
int dirPageLength(DirStatement& st);
int dirPageWidth(DirStatement& st);
int dirTab(DirStatement& st);
int dirTitle(DirStatement& st);
int dirSubtitle(DirStatement& st);

// Whether the source gave a correct entry point (`.end` with an operand).
bool dirEntryGiven();
// Run start.
void dirListingInit();
