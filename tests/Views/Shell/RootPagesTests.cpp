// Which page the main window shows for each section, and how a view is found in the module.
#include <gtest/gtest.h>

#include "Views/Shell/RootPages.h"

using S = Model::Section;

TEST(RootPages, EachSectionHasItsPageAndOnlyViewsOfTheModuleHaveASource) {
    const std::pair<S, const char*> pages[] = {
        {S::overview, "OverviewView"},         {S::restore, "RestoreView"},   {S::sources, "SourcesView"},
        {S::destinations, "DestinationsView"}, {S::activity, "ActivityView"}, {S::settings, "SettingsView"},
    };
    for (const auto& [section, page] : pages) EXPECT_EQ(RootPages::page(section), page) << page;

    EXPECT_EQ(RootPages::source("OverviewView"), "qrc:/qt/qml/Quillmar/OverviewView.qml");
    EXPECT_EQ(RootPages::source("RootView"), "qrc:/qt/qml/Quillmar/RootView.qml");
    for (const char* absent : {"NoSuchView", "", "overviewview"}) EXPECT_EQ(RootPages::source(absent), "") << absent;
}
