// Stand-ins until the chooser and the selection dialog are built: New Game resets the
// count and opens nothing, and the selection dialog closes at once with nothing chosen.
#include <new>

#include "app/app.h"
#include "newgame/newgame.h"
#include "newgame/select_picture.h"

int OnNewGame(App* app) {
  SHSetNavBarText(app->mainWindow, u"0 moves");
  app->moveCount = 0;
  return 1;
}

void PictureEcran::Init(PictureEcran* pane) {
  pane->paneWindow = nullptr;
  pane->paneDC = nullptr;
  pane->paneBitmap = nullptr;
  pane->previousBitmap = nullptr;
  pane->paneLeft = 50;
  pane->paneRight = 190;
  pane->paneTop = 120;
  pane->paneBottom = 260;
  pane->loaded = 0;
  new (&pane->picture) Picture;
}

void PictureEcran::Destroy(PictureEcran* pane) { pane->picture.~Picture(); }

void SelectPicture::ShowModal(SelectPicture* record) { record->dialog = nullptr; }

void SelectPicture::ReleaseDirectoryView(SelectPicture* record) { record->directoryView = nullptr; }
