// The program's version record, kept in a section of its own so that the
// About box and the workspace writer read it from the executable file.

#define NWB_VERSION_TEXT "1.0.0.1"
#define NWB_STRINGS "\\StringFileInfo\\040904b0\\"

// One translation: US English, Unicode.
// The section name is the one FileVersionInfo looks for (kVersionSection).
[[gnu::used, gnu::section(".nwbversion")]] const char kNwbVersionRecord[] =
    "\\VarFileInfo\\Translation\0" "040904b0\0"
    NWB_STRINGS "CompanyName\0" "Norvane\0"
    NWB_STRINGS "FileDescription\0" "Nwb executable\0"
    NWB_STRINGS "FileVersion\0" NWB_VERSION_TEXT "\0"
    NWB_STRINGS "InternalName\0" "Nwb\0"
    NWB_STRINGS "OriginalFilename\0" "Nwb.exe\0"
    NWB_STRINGS "ProductName\0" "Norvane Workbench\0"
    NWB_STRINGS "ProductVersion\0" NWB_VERSION_TEXT "\0"
    NWB_STRINGS "LegalCopyright\0" "Copyright (C) 2026\0"
    NWB_STRINGS "Comments\0" "\0"
    NWB_STRINGS "LegalTrademarks\0" "\0"
    NWB_STRINGS "PrivateBuild\0" "\0"
    NWB_STRINGS "SpecialBuild\0" "\0"
    "\\FixedFileInfo\\FileVersion\0" "1.0.0.1\0"
    "\\FixedFileInfo\\ProductVersion\0" "1.0.0.1\0"
    "\0";
