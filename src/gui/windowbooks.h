#pragma once

#include "app/issuebooks.h"

class TForm1;

// Makes the window pack each issue into the chosen books once a run ends with every page
// of its range stitched ("组图完毕"): the range just checked, beside the issue folder. A failure shows in the
// error box; nothing else of the window changes.
void attachBookPacking(TForm1 &form, velmora::BookChoice books);
