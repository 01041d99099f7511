// The equipment screen's gear panel and candidate list (QvMenuEquipStep in
// run/menu_shell.h); only the test reset of its cached switches lives here.
#pragma once

// Test-only: forgets the cached QV_MENUSCREEN and QV_EQUIPCELL so the next
// step reads them again.
void QvMenuEquipTestReset();
