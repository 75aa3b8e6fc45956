#pragma once

namespace corvane {

// Which row a slot takes its value from; a fixed slot prints its column name as its text.
enum class SlotRole { Sender, Recipient, Fixed };

}
