#pragma once
// Opens the maker's home page in the user's browser; a failure shows nothing.
void OpenMakerPage();
