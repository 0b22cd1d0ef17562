#include "resources/DialogResources.h"

using K = ControlKind;

const DialogTemplate &ConsoleDialogTemplate()
{
    static const DialogTemplate dialog{
        ConsoleDialogId, "NTP子钟管理软件", "宋体", 10, 579, 433,
        {
            {1016, K::DefaultPushButton, "新  建", 14, 407, 50, 14},
            {1017, K::PushButton, "读  取", 75, 407, 50, 14},
            {1000, K::ListView, "List1", 7, 7, 565, 230},
            {1001, K::PushButton, "", 14, 258, 50, 14},
            {1002, K::PushButton, "", 14, 283, 50, 14},
            {1003, K::PushButton, "", 83, 258, 50, 14},
            {1004, K::PushButton, "", 83, 283, 50, 14},
            {1005, K::PushButton, "", 149, 258, 50, 14},
            {1006, K::PushButton, "", 149, 283, 50, 14},
            {1007, K::PushButton, "", 215, 257, 50, 14},
            {1008, K::PushButton, "", 215, 283, 50, 14},
            {1009, K::PushButton, "", 281, 258, 50, 14},
            {1010, K::PushButton, "", 281, 283, 50, 14},
            {1011, K::PushButton, "排表下行", 309, 407, 50, 14},
            {1013, K::PushButton, "退出软件", 522, 407, 50, 14},
            {1014, K::PushButton, "保存记录", 366, 407, 50, 14},
            {1015, K::PushButton, "隐  藏", 466, 407, 50, 14},
            {1018, K::AutoCheckBox, "自动保存", 418, 407, 46, 14},
            {1019, K::AutoCheckBox, "全部设备", 210, 407, 46, 14},
            {NoControlId, K::GroupBox, "", 9, 242, 563, 66},
            {NoControlId, K::GroupBox, "", 7, 310, 565, 87},
            {1020, K::PushButton, "亮度等级", 66, 316, 50, 14},
            {NoControlId, K::GroupBox, "", 7, 399, 565, 27},
            {1021, K::Edit, "", 14, 316, 49, 14},
            {1022, K::Edit, "", 168, 316, 40, 14},
            {1023, K::Edit, "", 230, 316, 40, 14},
            {NoControlId, K::StaticText, "位置", 149, 319, 16, 8},
            {NoControlId, K::StaticText, "亮度", 212, 319, 16, 8},
            {1024, K::PushButton, "版面调匀", 281, 316, 50, 14},
            {1026, K::Edit, "", 14, 376, 85, 14},
            {1027, K::PushButton, "同步周期", 106, 376, 58, 14},
            {1029, K::PushButton, "主服务器地址", 111, 345, 58, 14},
            {1031, K::PushButton, "备服务器地址", 273, 346, 58, 14},
            {1033, K::PushButton, "升级服务器地址", 273, 376, 58, 14},
            {1034, K::PushButton, "倒计时", 500, 332, 57, 43},
            {1035, K::AutoCheckBox, "当天", 362, 349, 31, 10},
            {1037, K::Edit, "", 398, 346, 96, 14},
            {1044, K::StaticText, "格式:2012-01-20 19:00:00", 397, 330, 96, 8},
            {1040, K::CentredStaticText, "Static", 409, 270, 163, 13},
            {1041, K::IPAddress, "", 14, 344, 95, 15},
            {1042, K::IPAddress, "", 175, 345, 95, 15},
            {1043, K::IPAddress, "", 174, 376, 95, 15},
        },
    };
    return dialog;
}

const DialogTemplate &AddressDialogTemplate()
{
    static const DialogTemplate dialog{
        AddressDialogId, "参数", "宋体", 14, 208, 104,
        {
            {1, K::DefaultPushButton, "修 改", 37, 83, 50, 14},
            {2, K::PushButton, "取 消", 113, 83, 50, 14},
            {1045, K::SunkenStaticText, "参数名称", 36, 25, 133, 9},
            {1047, K::IPAddress, "", 50, 42, 100, 15},
        },
    };
    return dialog;
}

const MenuTemplate &AddressMenuTemplate()
{
    static const MenuTemplate menu{
        AddressMenuId, "功能",
        {
            {0, nullptr},
            {32771, "IP  地址"},
            {32772, "子网掩码"},
            {0, nullptr},
            {32774, "网关地址"},
            {0, nullptr},
            {32773, "MAC 地址"},
            {0, nullptr},
        },
    };
    return menu;
}
