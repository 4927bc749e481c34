// The main window's Rainer floppy entries: export, import and delete through the floppy
// dialog, and Format.
#include "frontend/forms/front_end.h"
#include "frontend/forms/rainer_form.h"
#include "frontend/rainer_exchange.h"

namespace tarnivex {

void FrontEnd::RainerItem_Click(int index) {
    if (index < 1 || index > 4) return;
    // A floppy that stays unready leaves the menus as they were.
    if (!RainerFloppyReady(suite_, ui_)) return;
    DisableFrontEndMenus(menus_);
    ApplyMenus();
    if (index <= 3) {
        RainerForm form(suite_, ui_, index, DialogBusy, [this] { ShowStatus(); }, this);
        form.Form_Load();
        form.exec();
    } else {
        FormatRainerFloppy(suite_, ui_);
    }
    EnableFrontEndMenus(menus_, suite_);
    ApplyMenus();
}

}  // namespace tarnivex
