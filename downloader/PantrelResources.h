// The program's resources: strings, menu, accelerator, icon, bitmaps and the two dialog
// templates, registered with the class library before the application starts.
#pragma once

void RegisterPantrelResources();
