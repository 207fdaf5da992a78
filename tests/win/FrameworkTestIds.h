#pragma once
// The framework tests' dialog and strings. The plug-in module (FrameworkPlugin.rc) uses the same
// ids for different resources, so a test can tell whose resource was loaded.
#define IDD_FRAMEWORK_TEST 9200
#define IDC_FRAMEWORK_BUTTON 9201
#define IDC_FRAMEWORK_PLUGIN_ONLY 9202
#define IDC_FRAMEWORK_LIST 9203
#define IDS_FRAMEWORK_TEXT 9210
#define IDS_FRAMEWORK_LAYOUT 9211
