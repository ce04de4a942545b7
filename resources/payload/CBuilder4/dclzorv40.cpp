placeholder of payload resource 194
