#pragma once
// A session that runs without an operator, for demonstrations on a machine without a display:
// with VELMAR_DEMO_SCREENSHOT set to a file name, the station presses Start once it runs and
// saves a picture of its main window to that file twice a second (each picture complete: it is
// written beside the file and renamed over it).
void StartDemoSessionIfAsked();
