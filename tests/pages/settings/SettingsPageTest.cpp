/*
 * Compiling the settings page header is the whole check here.
 */
#include "pages/settings/SettingsPage.h"

#include <gtest/gtest.h>

TEST(SettingsPage, Scaffold) { SUCCEED(); }
