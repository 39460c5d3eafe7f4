#pragma once

// The tabs of the settings window, in their order.
enum class SettingsTab { folders, appearance, shelf, actions, index, about };
