placeholder of payload resource 241
