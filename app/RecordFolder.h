#pragma once
// The folder that test records go to, picked once by the operator and remembered in a small
// file of its own in the working directory, beside the settings file (which keeps its 32 bytes).
#include <QString>

constexpr const char* RecordFolderFileName = "TestRecordFolder.txt";

// The remembered folder, or empty when none is (no file, or an unreadable one).
QString RememberedRecordFolder();
// Remembers folder for the next runs; returns false when the file could not be written.
bool RememberRecordFolder(const QString& folder);
// Forgets it, so that the next record asks again.
void ForgetRecordFolder();
