/*
 * Defines the one shared Installer record, which StartUp fills before installation.
 */
#include "driver/installer_state.h"

InstallerState Installer;
