#pragma once

// The ids of the controls that the code addresses, shared by the dialog templates and the handlers.

// Dialog 102, the main console.
enum ConsoleControl : int {
    GridControl = 1000,
    FirstCommandButton = 1001, // command buttons 1001 to 1010, one per CommandButtonTable entry
    ScheduleDownButton = 1011, // "排表下行", which does nothing
    ExitButton = 1013,
    SaveRecordsButton = 1014,
    HideButton = 1015, // "隐  藏", which does nothing
    ReloadButton = 1016,
    ReadButton = 1017,
    AutoSaveBox = 1018,
    AllDevicesBox = 1019,
    BrightnessLevelButton = 1020,
    BrightnessLevelEdit = 1021,
    PositionEdit = 1022,
    BrightnessEdit = 1023,
    LayoutButton = 1024,
    SyncPeriodEdit = 1026,
    SyncPeriodButton = 1027,
    MainServerButton = 1029,
    BackupServerButton = 1031,
    UpgradeServerButton = 1033,
    CountdownButton = 1034,
    SameDayBox = 1035,
    CountdownEdit = 1037,
    ClockDisplay = 1040,
    MainServerAddress = 1041,
    BackupServerAddress = 1042,
    UpgradeServerAddress = 1043,
    FormatLabel = 1044,
    // Beyond the resource as it was: continuous watching and its alarm window.
    WatchBox = 1050,    // "连续监视"
    AlarmButton = 1051, // "告警", opens the window of the active alarms
};

inline constexpr int CommandButtonCount = 10;

// Dialog 130, the address dialog "参数".
enum AddressDialogControl : int {
    ChangeButton = 1, // "修 改", the dialog's OK
    CancelButton = 2,
    AddressLabel = 1045,
    AddressField = 1047,
};

// The commands of menu 129's popup "功能".
enum AddressMenuCommand : int {
    IpAddressCommand = 32771,
    SubnetMaskCommand = 32772,
    MacAddressCommand = 32773,
    GatewayCommand = 32774,
};
