-- Rows the project tests add to the shipped database: a romless chip whose ROM
-- starts at 100h, a chip that serves web pages, an emulator with on-chip
-- debugging and a limit of two breakpoints, and names that are obsolete.
CREATE TEMP TABLE chip AS SELECT * FROM "OrvoD family" WHERE "Chip ID" = 'OrvoD';
UPDATE chip SET "Chip ID" = 'OrvoDR', Romless = 1, "ROM Start" = 256, "ROM Length" = 12288;
INSERT INTO "OrvoD family" SELECT * FROM chip;
DROP TABLE chip;

CREATE TEMP TABLE chip AS SELECT * FROM "OrvoN family" WHERE "Chip ID" = 'OrvoNB';
UPDATE chip SET "Chip ID" = 'OrvoNW', WebSupport = 1, "Initial Setting" = 0;
INSERT INTO "OrvoN family" SELECT * FROM chip;
DROP TABLE chip;

CREATE TEMP TABLE probe AS SELECT * FROM Pandex WHERE PandexName = 'OrvoN Simulator';
UPDATE probe SET PandexName = 'OrvoN Probe', PandexId = 7, VexiSupport = 1, MaxBreakPoint = 2;
INSERT INTO Pandex SELECT * FROM probe;
DROP TABLE probe;
CREATE TABLE "OrvoN Probe" (TargetId TEXT COLLATE NOCASE NOT NULL);
INSERT INTO "OrvoN Probe" VALUES ('OrvoNB'), ('OrvoBTL');

INSERT INTO "Unsupported Targets" VALUES ('OrvoNX', 'OrvoNB', 0), ('OrvoNQ', 'OrvoNB', 1), ('OrvoGone', NULL, 0);
INSERT INTO "Unsupported Pandexes" VALUES ('Old Sim', 'OrvoN Simulator', 0);
