placeholder of payload resource 240
