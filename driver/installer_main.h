// The whole run: start-up, then the installation sequence. Does not return.
#pragma once

[[noreturn]] void InstallerMain() noexcept;
