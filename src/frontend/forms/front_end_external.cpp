// The main window's import and export entries: the import/export dialog, shown modally with
// the menus disabled.
#include "frontend/forms/external_form.h"
#include "frontend/forms/front_end.h"

namespace tarnivex {

void FrontEnd::ExternalItem_Click(int index) {
    if (index < 1 || index > 4) return;
    DisableFrontEndMenus(menus_);
    ApplyMenus();
    frontend::ExternalForm form(suite_, ui_, static_cast<std::int16_t>(index), DialogBusy, this);
    form.Form_Load();
    form.exec();
    ShowStatus();
    EnableFrontEndMenus(menus_, suite_);
    ApplyMenus();
}

}  // namespace tarnivex
