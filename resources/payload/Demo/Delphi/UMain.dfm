placeholder of payload resource 251
