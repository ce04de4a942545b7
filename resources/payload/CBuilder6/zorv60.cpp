placeholder of payload resource 571
