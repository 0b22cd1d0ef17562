/*
 * Holds the layouts of the main console, the address dialog and the address menu as constant
 * tables. A table is built at the first call of its function, and later calls return the same
 * object. Controls carry an id, kind, caption, and x, y, width and height in dialog units, which
 * BuildDialog turns into pixels with the dialog font's base units.
 */
#include "resources/DialogResources.h"

#include "resources/ControlIds.h"

using K = ControlKind;

// The table's order decides creation, not Tab, which BuildDialog takes from the places. The group
// box at 9, 242 reaches down to 242 + 66 = 308 and so surrounds the command buttons created before
// it; the builder lowers it behind them.
const DialogTemplate &ConsoleDialogTemplate()
{
    // At base units of 7 by 16 pixels, the 579 by 433 units become 579 * 7 / 4 = 1013 by 433 * 16
    // / 8 = 866 pixels. Captions must be UTF-8, as the builder decodes them with fromUtf8.
    static const DialogTemplate dialog{
        ConsoleDialogId, "NTP子钟管理软件", "宋体", 10, 579, 433,
        {
            {ReloadButton, K::DefaultPushButton, "新  建", 14, 407, 50, 14},
            {ReadButton, K::PushButton, "读  取", 75, 407, 50, 14},
            {GridControl, K::ListView, "List1", 7, 7, 565, 230},
            {FirstCommandButton + 0, K::PushButton, "", 14, 258, 50, 14},
            {FirstCommandButton + 1, K::PushButton, "", 14, 283, 50, 14},
            {FirstCommandButton + 2, K::PushButton, "", 83, 258, 50, 14},
            {FirstCommandButton + 3, K::PushButton, "", 83, 283, 50, 14},
            {FirstCommandButton + 4, K::PushButton, "", 149, 258, 50, 14},
            {FirstCommandButton + 5, K::PushButton, "", 149, 283, 50, 14},
            {FirstCommandButton + 6, K::PushButton, "", 215, 257, 50, 14},
            {FirstCommandButton + 7, K::PushButton, "", 215, 283, 50, 14},
            {FirstCommandButton + 8, K::PushButton, "", 281, 258, 50, 14},
            {FirstCommandButton + 9, K::PushButton, "", 281, 283, 50, 14},
            {ScheduleDownButton, K::PushButton, "排表下行", 309, 407, 50, 14},
            {ExitButton, K::PushButton, "退出软件", 522, 407, 50, 14},
            {SaveRecordsButton, K::PushButton, "保存记录", 366, 407, 50, 14},
            {HideButton, K::PushButton, "隐  藏", 466, 407, 50, 14},
            {AutoSaveBox, K::AutoCheckBox, "自动保存", 418, 407, 46, 14},
            {AllDevicesBox, K::AutoCheckBox, "全部设备", 210, 407, 46, 14},
            {NoControlId, K::GroupBox, "", 9, 242, 563, 66},
            {NoControlId, K::GroupBox, "", 7, 310, 565, 87},
            {BrightnessLevelButton, K::PushButton, "亮度等级", 66, 316, 50, 14},
            {NoControlId, K::GroupBox, "", 7, 399, 565, 27},
            {BrightnessLevelEdit, K::Edit, "", 14, 316, 49, 14},
            {PositionEdit, K::Edit, "", 168, 316, 40, 14},
            {BrightnessEdit, K::Edit, "", 230, 316, 40, 14},
            {NoControlId, K::StaticText, "位置", 149, 319, 16, 8},
            {NoControlId, K::StaticText, "亮度", 212, 319, 16, 8},
            {LayoutButton, K::PushButton, "版面调匀", 281, 316, 50, 14},
            {SyncPeriodEdit, K::Edit, "", 14, 376, 85, 14},
            {SyncPeriodButton, K::PushButton, "同步周期", 106, 376, 58, 14},
            {MainServerButton, K::PushButton, "主服务器地址", 111, 345, 58, 14},
            {BackupServerButton, K::PushButton, "备服务器地址", 273, 346, 58, 14},
            {UpgradeServerButton, K::PushButton, "升级服务器地址", 273, 376, 58, 14},
            {CountdownButton, K::PushButton, "倒计时", 500, 332, 57, 43},
            {SameDayBox, K::AutoCheckBox, "当天", 362, 349, 31, 10},
            {CountdownEdit, K::Edit, "", 398, 346, 96, 14},
            {FormatLabel, K::StaticText, "格式:2012-01-20 19:00:00", 397, 330, 96, 8},
            {ClockDisplay, K::CentredStaticText, "Static", 409, 270, 163, 13},
            {MainServerAddress, K::IPAddress, "", 14, 344, 95, 15},
            {BackupServerAddress, K::IPAddress, "", 175, 345, 95, 15},
            {UpgradeServerAddress, K::IPAddress, "", 174, 376, 95, 15},
            // In the free room of the bottom row, between "读  取" and "全部设备".
            {WatchBox, K::AutoCheckBox, "连续监视", 133, 407, 46, 14},
            {AlarmButton, K::PushButton, "告警", 180, 407, 26, 14},
        },
    };
    return dialog;
}

const DialogTemplate &AddressDialogTemplate()
{
    // The 14 point font gives larger base units than the console's 10 point one, so the same 50 by
    // 14 units make a bigger button here.
    static const DialogTemplate dialog{
        AddressDialogId, "参数", "宋体", 14, 208, 104,
        {
            {ChangeButton, K::DefaultPushButton, "修 改", 37, 83, 50, 14},
            {CancelButton, K::PushButton, "取 消", 113, 83, 50, 14},
            {AddressLabel, K::SunkenStaticText, "参数名称", 36, 25, 133, 9},
            {AddressField, K::IPAddress, "", 50, 42, 100, 15},
        },
    };
    return dialog;
}

const MenuTemplate &AddressMenuTemplate()
{
    // Entries with id 0 have a null text, which code that walks the list must expect. The gateway
    // (32774) stands before the MAC address (32773), so an entry's place cannot be worked out from
    // its id.
    static const MenuTemplate menu{
        AddressMenuId, "功能",
        {
            {0, nullptr},
            {IpAddressCommand, "IP  地址"},
            {SubnetMaskCommand, "子网掩码"},
            {0, nullptr},
            {GatewayCommand, "网关地址"},
            {0, nullptr},
            {MacAddressCommand, "MAC 地址"},
            {0, nullptr},
        },
    };
    return menu;
}
