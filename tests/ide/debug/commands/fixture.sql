-- Rows the debug command tests add to the shipped database: the helper whose
-- call is followed by two inline bytes, a chip without ROM, and emulators
-- for the identification and refusal paths.
INSERT INTO "OrvoN C Lib Helper Functions" ("Library Name", "Immediate Bytes") VALUES ('__ihelp', 2);
INSERT INTO "OrvoB C Lib Helper Functions" ("Library Name", "Immediate Bytes") VALUES ('__ihelp', 2);

CREATE TEMP TABLE chip AS SELECT * FROM "OrvoN family" WHERE "Chip ID" = 'OrvoNB';
UPDATE chip SET "Chip ID" = 'OrvoNR', Romless = 1;
INSERT INTO "OrvoN family" SELECT * FROM chip;
DROP TABLE chip;
INSERT INTO "OrvoN Simulator" (TargetId, PandexRomSize, "Fixed XStart") VALUES ('OrvoNR', 131072, 0);

-- A chip no simulator serves.
CREATE TEMP TABLE chip AS SELECT * FROM "OrvoN family" WHERE "Chip ID" = 'OrvoNB';
UPDATE chip SET "Chip ID" = 'OrvoNZ';
INSERT INTO "OrvoN family" SELECT * FROM chip;
DROP TABLE chip;

-- An emulator (id below 200) that serves OrvoNB, with a firmware file.
CREATE TEMP TABLE probe AS SELECT * FROM Pandex WHERE PandexName = 'OrvoN Simulator';
UPDATE probe SET PandexName = 'OrvoN Pod', PandexId = 12, MaxBreakPoint = 2;
INSERT INTO Pandex SELECT * FROM probe;
DROP TABLE probe;
CREATE TABLE "OrvoN Pod" (TargetId TEXT COLLATE NOCASE NOT NULL, PandexRomSize INTEGER, "Fixed XStart" SMALLINT);
INSERT INTO "OrvoN Pod" VALUES ('OrvoNB', 131072, 0);

-- An emulator of the twin chips, which counts 4000h-6000h of ROM as 32 KB.
CREATE TEMP TABLE probe AS SELECT * FROM Pandex WHERE PandexName = 'OrvoN Simulator';
UPDATE probe SET PandexName = 'OrvoN Twin', PandexId = 13, TwinIceChip = 1;
INSERT INTO Pandex SELECT * FROM probe;
DROP TABLE probe;
CREATE TABLE "OrvoN Twin" (TargetId TEXT COLLATE NOCASE NOT NULL, PandexRomSize INTEGER, "Fixed XStart" SMALLINT);
INSERT INTO "OrvoN Twin" VALUES ('OrvoNB', 131072, 0);
UPDATE Pandex SET ResetGoSupport = 0 WHERE PandexName = 'OrvoN Pod';
