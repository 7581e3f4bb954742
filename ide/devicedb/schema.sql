-- The device database's tables. Types: SMALLINT columns are read as 16-bit
-- numbers, INTEGER as 32-bit, BOOLEAN as yes/no (0 or 1), TEXT as text. Keys
-- compare without case. Rows come in rowid order, the order they are inserted.

CREATE TABLE Families (
  FamilyName          TEXT COLLATE NOCASE NOT NULL UNIQUE,
  FamilyId            SMALLINT,  -- processor code: selects debugger, linker and compiler classes
  GroupID             SMALLINT,  -- tool family, row of [group]
  FormatId            SMALLINT,  -- address-space layout, [Table Format] of [Address Space Table]
  "Internal Data"     SMALLINT,  -- load-file format: 4 .ihx, 5 and 6 .pgm, else .hex
  CompilerDLL         TEXT,
  IniFile             TEXT,
  Debugger            SMALLINT,
  AddressMode         SMALLINT,
  Type                SMALLINT,
  MaxSizeInstruction  SMALLINT,
  DisassemblyDLL      TEXT,
  SimulatorEXE        TEXT,
  SimulatorPort       SMALLINT,
  SimulatorMachine    TEXT
);

CREATE TABLE "group" (
  GroupID      SMALLINT NOT NULL UNIQUE,
  AlwaysCallC  SMALLINT,
  ArchiverDll  TEXT
);

CREATE TABLE "Address Space Table" (
  "Table Format"  SMALLINT NOT NULL UNIQUE,
  "N Addr Space"  SMALLINT,
  Exclude         SMALLINT,
  ARName1 TEXT, ARName2 TEXT, ARName3 TEXT, ARName4 TEXT
);

CREATE TABLE Application (
  ApplicationId  SMALLINT NOT NULL UNIQUE,
  Name           TEXT COLLATE NOCASE NOT NULL
);

-- One chip table per family, "<family> family": the columns every chip table
-- has, then the start and length of each of the family's address spaces (a
-- chip's "XData Start" and "XData Length" are those of its XDATA space, the
-- Velk chips' "Rom Length" that of ROM, DalenA's "PROG Length" that of PROG; the VelkPlus's
-- "PROG Length" is its whole program memory, of which ROM and XDATA are parts).
CREATE TABLE "Velk family" (
  "Chip ID" TEXT COLLATE NOCASE NOT NULL UNIQUE, Description TEXT, Application SMALLINT,
  "Reset Address" INTEGER, "Default Stack" INTEGER, "Initial Setting" SMALLINT,
  "RFILE Length" INTEGER, "Register Mask" INTEGER, "Expanded Bank Mask" SMALLINT,
  "System Register Table" TEXT, "Ports Register Mask" INTEGER, "Ports Register Table" TEXT,
  "T/C Register Mask" INTEGER, "T/C Register Table" TEXT, MenuID INTEGER, Romless SMALLINT,
  WebSupport SMALLINT, "Configure Mode" SMALLINT, "Peripheral Mask" INTEGER, "Peripheral Table" TEXT,
  "Apps Table" TEXT, "Exclude Number" SMALLINT, "Exclude String" TEXT, "Topmark Mask" INTEGER,
  OTP BOOLEAN, "OTP Options Mask" INTEGER, OptionTableID SMALLINT, "OTP Options Pos" TEXT, "OTP Default" TEXT,
  "ROM Start" INTEGER, "ROM Length" INTEGER, "RFILE Start" INTEGER
);

CREATE TABLE "VelkPlus family" (
  "Chip ID" TEXT COLLATE NOCASE NOT NULL UNIQUE, Description TEXT, Application SMALLINT,
  "Reset Address" INTEGER, "Default Stack" INTEGER, "Initial Setting" SMALLINT,
  "RFILE Length" INTEGER, "Register Mask" INTEGER, "Expanded Bank Mask" SMALLINT,
  "System Register Table" TEXT, "Ports Register Mask" INTEGER, "Ports Register Table" TEXT,
  "T/C Register Mask" INTEGER, "T/C Register Table" TEXT, MenuID INTEGER, Romless SMALLINT,
  WebSupport SMALLINT, "Configure Mode" SMALLINT, "Peripheral Mask" INTEGER, "Peripheral Table" TEXT,
  "Apps Table" TEXT, "Exclude Number" SMALLINT, "Exclude String" TEXT, "Topmark Mask" INTEGER,
  OTP BOOLEAN, "OTP Options Mask" INTEGER, OptionTableID SMALLINT, "OTP Options Pos" TEXT, "OTP Default" TEXT,
  "ROM Start" INTEGER, "ROM Length" INTEGER, "RFILE Start" INTEGER, "XDATA Start" INTEGER, "XDATA Length" INTEGER,
  "PROG Length" INTEGER
);

CREATE TABLE "DalenA family" (
  "Chip ID" TEXT COLLATE NOCASE NOT NULL UNIQUE, Description TEXT, Application SMALLINT,
  "Reset Address" INTEGER, "Default Stack" INTEGER, "Initial Setting" SMALLINT,
  "PROG Length" INTEGER, "RFILE Length" INTEGER, "Register Mask" INTEGER, "Expanded Bank Mask" SMALLINT,
  "System Register Table" TEXT, "Ports Register Mask" INTEGER, "Ports Register Table" TEXT,
  "T/C Register Mask" INTEGER, "T/C Register Table" TEXT, MenuID INTEGER, Romless SMALLINT,
  WebSupport SMALLINT, "Configure Mode" SMALLINT, "Peripheral Mask" INTEGER, "Peripheral Table" TEXT,
  "Apps Table" TEXT, "Exclude Number" SMALLINT, "Exclude String" TEXT, "Topmark Mask" INTEGER,
  OTP BOOLEAN, "OTP Options Mask" INTEGER, OptionTableID SMALLINT, "OTP Options Pos" TEXT, "OTP Default" TEXT,
  "ROM Start" INTEGER, "ROM Length" INTEGER, "RAM0 Start" INTEGER, "RAM0 Length" INTEGER,
  "RAM1 Start" INTEGER, "RAM1 Length" INTEGER
);

CREATE TABLE "OrvoB family" (
  "Chip ID" TEXT COLLATE NOCASE NOT NULL UNIQUE, Description TEXT, Application SMALLINT,
  "Reset Address" INTEGER, "Default Stack" INTEGER, "Initial Setting" SMALLINT,
  "PROG Length" INTEGER, "RFILE Length" INTEGER, "Register Mask" INTEGER, "Expanded Bank Mask" SMALLINT,
  "System Register Table" TEXT, "Ports Register Mask" INTEGER, "Ports Register Table" TEXT,
  "T/C Register Mask" INTEGER, "T/C Register Table" TEXT, MenuID INTEGER, Romless SMALLINT,
  WebSupport SMALLINT, "Configure Mode" SMALLINT, "Peripheral Mask" INTEGER, "Peripheral Table" TEXT,
  "Apps Table" TEXT, "Exclude Number" SMALLINT, "Exclude String" TEXT, "Topmark Mask" INTEGER,
  OTP BOOLEAN, "OTP Options Mask" INTEGER, OptionTableID SMALLINT, "OTP Options Pos" TEXT, "OTP Default" TEXT,
  "ROM Start" INTEGER, "ROM Length" INTEGER, "RAM Start" INTEGER, "RAM Length" INTEGER
);

CREATE TABLE "OrvoD family" (
  "Chip ID" TEXT COLLATE NOCASE NOT NULL UNIQUE, Description TEXT, Application SMALLINT,
  "Reset Address" INTEGER, "Default Stack" INTEGER, "Initial Setting" SMALLINT,
  "PROG Length" INTEGER, "RFILE Length" INTEGER, "Register Mask" INTEGER, "Expanded Bank Mask" SMALLINT,
  "System Register Table" TEXT, "Ports Register Mask" INTEGER, "Ports Register Table" TEXT,
  "T/C Register Mask" INTEGER, "T/C Register Table" TEXT, MenuID INTEGER, Romless SMALLINT,
  WebSupport SMALLINT, "Configure Mode" SMALLINT, "Peripheral Mask" INTEGER, "Peripheral Table" TEXT,
  "Apps Table" TEXT, "Exclude Number" SMALLINT, "Exclude String" TEXT, "Topmark Mask" INTEGER,
  OTP BOOLEAN, "OTP Options Mask" INTEGER, OptionTableID SMALLINT, "OTP Options Pos" TEXT, "OTP Default" TEXT,
  "ROM Start" INTEGER, "ROM Length" INTEGER, "RAM Start" INTEGER, "RAM Length" INTEGER
);

CREATE TABLE "OrvoN family" (
  "Chip ID" TEXT COLLATE NOCASE NOT NULL UNIQUE, Description TEXT, Application SMALLINT,
  "Reset Address" INTEGER, "Default Stack" INTEGER, "Default StackSPL" INTEGER, "Initial Setting" SMALLINT,
  "PROG Length" INTEGER, "RFILE Length" INTEGER, "Register Mask" INTEGER, "Expanded Bank Mask" SMALLINT,
  "System Register Table" TEXT, "Ports Register Mask" INTEGER, "Ports Register Table" TEXT,
  "T/C Register Mask" INTEGER, "T/C Register Table" TEXT, MenuID INTEGER, Romless SMALLINT,
  WebSupport SMALLINT, "Configure Mode" SMALLINT, "Peripheral Mask" INTEGER, "Peripheral Table" TEXT,
  "Apps Table" TEXT, "Exclude Number" SMALLINT, "Exclude String" TEXT, "Topmark Mask" INTEGER,
  OTP BOOLEAN, "OTP Options Mask" INTEGER, OptionTableID SMALLINT, "OTP Options Pos" TEXT, "OTP Default" TEXT,
  "ROM Start" INTEGER, "ROM Length" INTEGER, "RAM Start" INTEGER, "RAM Length" INTEGER
);

-- Emulators and simulators: PandexId 200 and above is a simulator. Each has a
-- target table named like it that lists its chips in column TargetId.
CREATE TABLE Pandex (
  PandexName      TEXT COLLATE NOCASE NOT NULL UNIQUE,
  PandexId        INTEGER,
  FirmwareName    TEXT, FirmwarePath TEXT, FPGAName TEXT, FlashUtilName TEXT, BootName TEXT,
  PandexRomSize   INTEGER,
  "XData Start"   INTEGER,
  "XData Length"  INTEGER,
  OTPSupport      BOOLEAN,
  ResetGoSupport  BOOLEAN,
  CheckSumWord    BOOLEAN,
  MenuID          SMALLINT,
  TwinIceChip     SMALLINT,
  ICSPSupport     SMALLINT,
  ICSPOnly        SMALLINT,
  VexiSupport     SMALLINT,
  MaxBreakPoint   INTEGER,
  Support32BitPC  SMALLINT,
  RTOSSupport     SMALLINT
);

CREATE TABLE "OrvoN Simulator" (TargetId TEXT COLLATE NOCASE NOT NULL, PandexRomSize INTEGER, "Fixed XStart" SMALLINT);
CREATE TABLE "OrvoB Simulator" (TargetId TEXT COLLATE NOCASE NOT NULL);
CREATE TABLE "Velk Simulator" (TargetId TEXT COLLATE NOCASE NOT NULL);
CREATE TABLE "VelkPlus Simulator" (TargetId TEXT COLLATE NOCASE NOT NULL);

CREATE TABLE "Unsupported Pandexes" (
  "Obsolete Pandexes" TEXT COLLATE NOCASE NOT NULL, NewPandexes TEXT, "Hide Warning Message" BOOLEAN);
CREATE TABLE "Unsupported Targets" (
  "Obsolete Targets" TEXT COLLATE NOCASE NOT NULL, "New Targets" TEXT, "Hide Warning Message" BOOLEAN);

CREATE TABLE "OrvoN C Lib Helper Functions" ("Library Name" TEXT COLLATE NOCASE NOT NULL, "Immediate Bytes" SMALLINT);
CREATE TABLE "OrvoB C Lib Helper Functions" ("Library Name" TEXT COLLATE NOCASE NOT NULL, "Immediate Bytes" SMALLINT);
CREATE TABLE "OrvoD C Lib Helper Functions" ("Library Name" TEXT COLLATE NOCASE NOT NULL, "Immediate Bytes" SMALLINT);

-- Register tables: a row per register slot, at most 32 read.
CREATE TABLE "OrvoN Timer Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);

CREATE TABLE "OrvoB Timer Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "Velk System Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER,
  "Register Description" TEXT);
CREATE TABLE "VelkPlus System Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER,
  "Register Description" TEXT);
CREATE TABLE "Velk Ports Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "Velk Timer Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "VelkPlus Ports Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "VelkPlus Timer Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);

CREATE TABLE "OrvoB Peripherals" (
  "Peripheral Id" SMALLINT, "Peripheral Name" TEXT, "PP Start Address" INTEGER, "PP End Address" INTEGER,
  "PP Register Mask" INTEGER, "PP Register Table" TEXT);
CREATE TABLE "OrvoN Peripherals" (
  "Peripheral Id" SMALLINT, "Peripheral Name" TEXT, "PP Start Address" INTEGER, "PP End Address" INTEGER,
  "PP Register Mask" INTEGER, "PP Register Table" TEXT);

-- Debug-window menus: [Menu] picks a menu table by chip and emulator menu id
-- and family type; the menu table lists window ids.
CREATE TABLE Menu (MenuId SMALLINT, MenuMask INTEGER, FamilyType SMALLINT, MenuName TEXT);
CREATE TABLE "OrvoN Debug Windows" (WndID SMALLINT);
CREATE TABLE "Velk Debug Windows" (WndID SMALLINT);
CREATE TABLE "VelkPlus Debug Windows" (WndID SMALLINT);
CREATE TABLE "DalenA Debug Windows" (WndID SMALLINT);
CREATE TABLE "OrvoB Debug Windows" (WndID SMALLINT);
CREATE TABLE "OrvoD Debug Windows" (WndID SMALLINT);

-- Xtensa chips, simulator targets, debug windows, register groups and their tables.
CREATE TABLE "Xtensa family" (
  "Chip ID" TEXT COLLATE NOCASE NOT NULL UNIQUE, Description TEXT, Application SMALLINT,
  "Reset Address" INTEGER, "Default Stack" INTEGER, "Initial Setting" SMALLINT,
  "PROG Length" INTEGER, "RFILE Length" INTEGER, "Register Mask" INTEGER, "Expanded Bank Mask" SMALLINT,
  "System Register Table" TEXT, "Ports Register Mask" INTEGER, "Ports Register Table" TEXT,
  "T/C Register Mask" INTEGER, "T/C Register Table" TEXT, MenuID INTEGER, Romless SMALLINT,
  WebSupport SMALLINT, "Configure Mode" SMALLINT, "Peripheral Mask" INTEGER, "Peripheral Table" TEXT,
  "Apps Table" TEXT, "Exclude Number" SMALLINT, "Exclude String" TEXT, "Topmark Mask" INTEGER,
  OTP BOOLEAN, "OTP Options Mask" INTEGER, OptionTableID SMALLINT, "OTP Options Pos" TEXT, "OTP Default" TEXT,
  "ROM Start" INTEGER, "ROM Length" INTEGER, "RAM Start" INTEGER, "RAM Length" INTEGER
);
CREATE TABLE "Xtensa Simulator" (TargetId TEXT COLLATE NOCASE NOT NULL);
CREATE TABLE "Xtensa Debug Windows" (WndID SMALLINT);
CREATE TABLE "Xtensa Register Groups" (
  "Peripheral Id" SMALLINT, "Peripheral Name" TEXT, "PP Start Address" INTEGER, "PP End Address" INTEGER,
  "PP Register Mask" INTEGER, "PP Register Table" TEXT);
CREATE TABLE "Xtensa MAC16 Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "Xtensa Core Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "Xtensa Debug Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "Xtensa Interrupt Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "Xtensa Windowed Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "Xtensa GPIO Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "Xtensa PWMSSP Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "Xtensa Memory Control Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "Xtensa RTC Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "Xtensa UZI 0001 Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "Xtensa UZI 1011 Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "Xtensa Timer Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "Xtensa AR0 to AR31 Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);
CREATE TABLE "Xtensa AR32 to AR63 Registers" (
  "Register Index" SMALLINT, "Register Name" TEXT, "Register Address" INTEGER, "Register Size" SMALLINT,
  "Register Type" SMALLINT, "Register Expanded Bank" SMALLINT, "Register Mask" INTEGER);

-- OTP devices, topmarks and option tables.
CREATE TABLE OTPDevices (
  "Chip ID" TEXT COLLATE NOCASE NOT NULL, Topmark TEXT COLLATE NOCASE, "Device ID" SMALLINT,
  "OTP Options Mask" INTEGER, "Option Bytes" SMALLINT, "OTP Options Pos" TEXT, "Read Option" SMALLINT,
  OptionTableID SMALLINT);
CREATE TABLE Topmark (Name TEXT NOT NULL);
CREATE TABLE OTPOptionTableID (ID SMALLINT NOT NULL UNIQUE, "Option Table Name" TEXT, "Extended Options" BOOLEAN);
CREATE TABLE "DalenA Options" (Option TEXT);

-- Application packages of a chip, their library tables, the kernel generator's data.
CREATE TABLE "OrvoN Applications" (
  "Apps Name" TEXT, "Registry Key" TEXT, "Apps Version" TEXT, "Include Folder" TEXT, "Lib Folder" TEXT,
  "Lib Table" TEXT);
CREATE TABLE "KivoOS Libraries" ("Lib Files" TEXT);
CREATE TABLE KIVOGenData (ChipID TEXT COLLATE NOCASE NOT NULL UNIQUE, DefaultTick INTEGER, RegistryPath TEXT);

CREATE TABLE "NWB Project Info" ("Current Version" SMALLINT, "Last Compatible Version" SMALLINT);
CREATE TABLE "Magic Numbers" ("Magic N" INTEGER);

-- Stored queries: ?1..?n of Query take the parameters that Parameters names, in order.
CREATE TABLE "Stored Queries" (Name TEXT COLLATE NOCASE NOT NULL UNIQUE, Parameters TEXT NOT NULL, Query TEXT NOT NULL);
