placeholder of payload resource 225
