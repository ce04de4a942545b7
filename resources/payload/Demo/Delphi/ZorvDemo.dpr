placeholder of payload resource 253
