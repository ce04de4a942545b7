// A single line of text that declares no type or function.
placeholder of payload resource 170
