#pragma once

// The command identifiers of the main window: its menus, toolbar, grid
// context menu, tray menu and banner. The frame binds them; tests and
// benchmarks send them.

namespace qv {

inline constexpr int kIdSaveConfig = 1000;
inline constexpr int kIdLoadConfig = 1001;
inline constexpr int kIdSettings = 1002;
inline constexpr int kIdAddHost = 1003;
inline constexpr int kIdEditHost = 1004;
inline constexpr int kIdDeleteHost = 1005;
inline constexpr int kIdManageServices = 1006;
inline constexpr int kIdHelpContents = 1007;
inline constexpr int kIdShowLogs = 1009;
inline constexpr int kIdThemeFirst = 1010;  // 1010 to 1015: theme index 0 to 5
inline constexpr int kIdThemeLast = 1015;
inline constexpr int kIdViewStatistics = 1016;
inline constexpr int kIdToggleMonitoring = 1017;
inline constexpr int kIdTrayRestore = 1018;
inline constexpr int kIdTrayExit = 1019;
inline constexpr int kIdLanguageFirst = 1100;  // 1100 + position in the translator's list
inline constexpr int kIdLanguageLast = 1199;
inline constexpr int kLanguageMenuMax = 99;  // items 1100 to 1198
inline constexpr int kIdToolBar = 2005;
inline constexpr int kIdGrid = 2006;
inline constexpr int kIdStartStop = 2007;
inline constexpr int kIdScanNow = 2008;
inline constexpr int kIdResume = 2009;
inline constexpr int kIdExitRetryTimer = 2010;  // a close from the tray, waiting for modal loops

}  // namespace qv
