#include "setup/UPage.h"

int TPageWelcome::Enter() { return 1; }
void TPageWelcome::Leave() {}

int TPageSelectDelphi::Enter() { return 1; }
void TPageSelectDelphi::Leave() {}

int TPageSelectDirectory::Enter() { return 1; }
void TPageSelectDirectory::Leave() {}

int TPageReadyForInstall::Enter() { return 1; }
void TPageReadyForInstall::Leave() {}

int TPageProgress::Enter() { return 1; }
void TPageProgress::Leave() {}
bool TPageProgress::QueryCancel() { return false; }

int TPageFinish::Enter() { return 1; }
void TPageFinish::Leave() {}
