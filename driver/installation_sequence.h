// The installer's main line after start-up: the screens in their fixed order, the upgrade
// preparation, extraction, the clean-up and the final screen.
#pragma once

[[noreturn]] void RunInstallation() noexcept;
// Renames NODELIST.AUT to VLNL.AUT when VLNL.AUT does not exist yet, with a note either way.
void ApplyNodelistRule() noexcept;
