placeholder of payload resource 3
