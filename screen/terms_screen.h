// The terms of use, answered by typing "AGREE".
#pragma once

// Returns once the user has agreed, with the terms screen still shown; ESC cancels the
// installation (CancelInstall) and does not return.
void ShowTerms() noexcept;
