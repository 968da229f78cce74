// EAudioLayer: the two switches of the save record that gate what is heard.
#pragma once

enum class EAudioLayer { Sound = 0, Music = 1 };
