/*
 * Checks the fixed texts of the about window and the lookup of bundled licences, where a name that
 * is not known and a file that cannot be read as text both end in the same "not found" message.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "Views/Shell/AboutText.h"

TEST(AboutText, CreditsAndTheBuildsVersion) {
    EXPECT_EQ(AboutText::windowTitle(), "Informazioni su Quillmar");
    EXPECT_EQ(AboutText::name(), "Quillmar");
    EXPECT_EQ(AboutText::versionLine("1.2.0"), "Versione 1.2.0");
    EXPECT_EQ(AboutText::credits(), "Backup cifrati con restic e rclone.");
}

TEST(LicensesText, TheToolsLicencesAreBundledAndAnythingElseIsNotFound) {
    EXPECT_EQ(LicensesText::windowTitle(), "Licenze open source");
    EXPECT_EQ(LicensesText::names(), (QStringList{"restic", "rclone"}));
    EXPECT_TRUE(LicensesText::text("restic").contains("Alexander Neumann"));
    EXPECT_TRUE(LicensesText::text("restic").contains("Redistribution and use in source and binary forms"));
    EXPECT_TRUE(LicensesText::text("rclone").contains("Nick Craig-Wood"));
    EXPECT_TRUE(LicensesText::text("rclone").contains("Permission is hereby granted, free of charge"));
    // Names match exactly: an added extension, a path, an empty name or other letter case finds
    // nothing.
    for (const char* name : {"restic.txt", "../licenses/restic", "", "RESTIC"})
        EXPECT_EQ(LicensesText::text(name), "Licenza non trovata.") << name;

    const std::string folder = TestSupport::makeTempDir("licenses");
    TestSupport::writeFile(folder + "/good.txt", "Licenza è qui\n");
    // The byte E8 is "è" in Latin-1, but in UTF-8 it must be followed by continuation bytes, not a
    // space. The whole file is refused instead of being shown with a damaged letter.
    TestSupport::writeFile(folder + "/latin1.txt", "Licenza \xe8 qui\n");
    EXPECT_EQ(LicensesText::read(QString::fromStdString(folder + "/good.txt")), "Licenza è qui\n");
    EXPECT_EQ(LicensesText::read(QString::fromStdString(folder + "/latin1.txt")), "Licenza non trovata.");
    EXPECT_EQ(LicensesText::read(QString::fromStdString(folder + "/missing.txt")), "Licenza non trovata.");
}
