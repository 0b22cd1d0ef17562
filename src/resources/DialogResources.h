#pragma once

#include <vector>

// Dialog and menu resources, kept as data: one row per control, rectangles in dialog units.

enum class ControlKind {
    DefaultPushButton,
    PushButton,
    AutoCheckBox,
    Edit,
    StaticText,
    CentredStaticText,
    SunkenStaticText,
    GroupBox,
    ListView,
    IPAddress,
};

inline constexpr int NoControlId = -1;

struct ControlTemplate
{
    int Id; // NoControlId for group boxes and labels that nobody addresses
    ControlKind Kind;
    const char *Caption;
    int X, Y, Width, Height;

    bool TabStop() const
    {
        return Kind != ControlKind::GroupBox && Kind != ControlKind::StaticText
            && Kind != ControlKind::CentredStaticText && Kind != ControlKind::SunkenStaticText;
    }
};

struct DialogTemplate
{
    int Id;
    const char *Caption;
    const char *FontName;
    int PointSize;
    int Width, Height;
    std::vector<ControlTemplate> Controls;
};

struct MenuItemTemplate
{
    int Command; // 0 for a separator
    const char *Text;
};

struct MenuTemplate
{
    int Id;
    const char *PopupText;
    std::vector<MenuItemTemplate> Items;
};

// Dialog 102, the main console.
const DialogTemplate &ConsoleDialogTemplate();
// Dialog 130, the address dialog "参数".
const DialogTemplate &AddressDialogTemplate();
// Menu 129, the grid's address menu with its one popup "功能".
const MenuTemplate &AddressMenuTemplate();

inline constexpr int ConsoleDialogId = 102;
inline constexpr int AddressMenuId = 129;
inline constexpr int AddressDialogId = 130;
